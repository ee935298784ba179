# mg_cc_library: a cc_library whose .cpp files compile as one translation unit, as each target of
# the CMake build does (MG_UNITY_BUILD): the headers they share, the standard library's most of
# all, are read once per library instead of once per file. A generated source includes each .cpp
# by its path from the workspace, in the order given, so that diagnostics, __FILE__ and
# std::source_location name the file itself, and each file's own includes resolve beside it as
# before. `bazel build --define=mg_unity=off` compiles each file on its own instead.

def mg_cc_library(name, srcs = [], textual_hdrs = [], **kwargs):
    """A cc_library (same attributes) whose .cpp files in srcs compile as one translation unit."""
    sources = [s for s in srcs if s.endswith(".cpp")]
    others = [s for s in srcs if not s.endswith(".cpp")]
    if len(sources) < 2:
        native.cc_library(name = name, srcs = srcs, textual_hdrs = textual_hdrs, **kwargs)
        return
    unity = name + "_unity.cpp"
    native.genrule(
        name = name + "_unity",
        srcs = sources,
        outs = [unity],
        cmd = "for f in $(SRCS); do printf '#include \"%s\"\\n' \"$$f\"; done >$@",
        visibility = ["//visibility:private"],
    )
    native.cc_library(
        name = name,
        srcs = others + select({
            "//bazel:per_file": sources,
            "//conditions:default": [unity],
        }),
        # The sources, as files that the generated one includes.
        textual_hdrs = textual_hdrs + select({
            "//bazel:per_file": [],
            "//conditions:default": sources,
        }),
        **kwargs
    )
