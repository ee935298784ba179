# mg_cc_library: a cc_library whose .cpp files compile as one translation unit, as each target of
# the CMake build does (MG_UNITY_BUILD): the headers they share, the standard library's most of
# all, are read once per library instead of once per file. A generated source includes each .cpp
# by its path from the root of the repository that holds the library, in the order given, so that
# diagnostics, __FILE__ and std::source_location name the file itself, and each file's own
# includes resolve beside it as before. That root is on the quoted include path of every compile
# step of the repository: the execution root for the main repository, external/<name> for one
# that another workspace depends on, where the sources are found below external/<name>/ too.
# `bazel build --define=mg_unity=off` compiles each file on its own instead.

def _repository_root():
    # The folder of the calling package's repository in the execution root: "" for the main
    # repository, "external/<name>" for another.
    return Label(native.repository_name() + "//" + native.package_name()).workspace_root

# The setting of this repository, whichever repository's package calls the macro.
_per_file = str(Label("//bazel:per_file"))

def mg_cc_library(name, srcs = [], textual_hdrs = [], private_includes = [], copts = [], **kwargs):
    """A cc_library (same attributes) whose .cpp files in srcs compile as one translation unit.

    private_includes: folders of the package, such as "src", that its own files include their
    headers from ("run/session.hpp"), and that its users do not see (as CMake's PRIVATE include
    directories).
    """
    root = _repository_root()
    package = (root + "/" if root else "") + native.package_name()
    copts = copts + ["-iquote" + package + "/" + folder for folder in private_includes]
    sources = [s for s in srcs if s.endswith(".cpp")]
    others = [s for s in srcs if not s.endswith(".cpp")]
    if len(sources) < 2:
        native.cc_library(name = name, srcs = srcs, textual_hdrs = textual_hdrs, copts = copts, **kwargs)
        return
    unity = name + "_unity.cpp"
    native.genrule(
        name = name + "_unity",
        srcs = sources,
        outs = [unity],
        # $(SRCS) are paths from the execution root; each loses its repository's folder (an
        # empty one takes off a leading "/", which no source path has).
        cmd = "for f in $(SRCS); do printf '#include \"%s\"\\n' \"$${f#" + root + "/}\"; done >$@",
        visibility = ["//visibility:private"],
    )
    native.cc_library(
        name = name,
        srcs = others + select({
            _per_file: sources,
            "//conditions:default": [unity],
        }),
        # The sources, as files that the generated one includes.
        textual_hdrs = textual_hdrs + select({
            _per_file: [],
            "//conditions:default": sources,
        }),
        copts = copts,
        **kwargs
    )
