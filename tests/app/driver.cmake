# The end-to-end driver test runs the real game binary, so build it before the tests.
add_dependencies(skycut_tests skycut)
