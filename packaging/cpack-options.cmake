# Read by CPack before it builds the packages (CPACK_PROJECT_CONFIG_FILE).
#
# CPack generates the shlibs file for every package and warns about each
# shared object without a soname. The Python module is one, as every Python
# extension is, and needs no shlibs entry; tests/package_test.sh checks the
# library's shlibs line instead of this warning.
set(CMAKE_SUPPRESS_DEVELOPER_WARNINGS TRUE)
