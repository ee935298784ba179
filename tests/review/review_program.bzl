# review_program: one build of the review program as a Bazel test, against the tool that is its
# data dependency. The program finds the tool in its runfiles (tool_path_runfiles.cpp).

def _runfile_of(label):
    # "//pkg:name" or "//pkg" (name = last folder) as the runfile "pkg/name" of this workspace.
    if not label.startswith("//"):
        fail("review_program wants the tool as an absolute label of this workspace: " + label)
    package, _, name = label[2:].partition(":")
    if not name:
        name = package.split("/")[-1]
    return package + "/" + name

def review_program(name, tool, **kwargs):
    native.cc_test(
        name = name,
        srcs = [
            "//tests/review:main.cpp",
            "//tests/review:tool_path_runfiles.cpp",
        ],
        data = [tool],
        local_defines = ['MG_TOOL_RUNFILE=\\"%s\\"' % _runfile_of(tool)],
        deps = [
            "//tests/review:review_checks",
            "//tests/review:runfiles_path",
        ],
        **kwargs
    )
