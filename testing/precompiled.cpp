// The translation unit that compiles precompiled.hpp for the targets that reuse it.
