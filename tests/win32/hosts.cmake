# Cross build only: the plain C host programs of the wine suite, placed next
# to SDKKlyra.dll so that LoadLibrary finds it in the program's directory.
# They load the DLL at run time and link none of its code.
set(KLYRA_WIN32_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

function(klyra_add_wine_host target output_name)
  add_executable(${target} ${ARGN})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name}
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(${target} PRIVATE KLYRA_VERSION="${PROJECT_VERSION}")
  # Only the 4-byte stack alignment that Windows guarantees, as in hosts of
  # other compilers: the DLL must realign where its SSE code needs 16 bytes.
  target_compile_options(${target} PRIVATE -mpreferred-stack-boundary=2)
  target_link_libraries(${target} PRIVATE klyra_warnings)
  target_link_options(${target} PRIVATE -static-libgcc)
  add_dependencies(${target} SDKKlyra)
endfunction()

# host.exe: every C file but the README's example, which is a program of its own.
file(GLOB KLYRA_WINE_HOST_SOURCES CONFIGURE_DEPENDS ${KLYRA_WIN32_TEST_DIR}/*.c)
list(FILTER KLYRA_WINE_HOST_SOURCES EXCLUDE REGEX "/example_host\\.c$")
klyra_add_wine_host(klyra_wine_host host ${KLYRA_WINE_HOST_SOURCES})
# The COM client groups: CoInitialize (ole32) and BSTRs (oleaut32).
target_link_libraries(klyra_wine_host PRIVATE ole32 oleaut32)

# The example host that README.md quotes: built with the same flags, run by
# the suite against a test service.
klyra_add_wine_host(klyra_example_host example_host ${KLYRA_WIN32_TEST_DIR}/example_host.c)
