# The lock annotations (base/thread_annotations.h, base/mutex.h) as clang
# checks them, wherever clang is installed: a class that holds its locks
# compiles; writes without the lock, or under a shared hold, are refused.
find_program(KLYRA_CLANGXX clang++)
if(KLYRA_CLANGXX)
  set(thread_safety_flags -std=c++17 -fsyntax-only -Wthread-safety -Werror
    -I${PROJECT_SOURCE_DIR}/src)
  add_test(NAME base.thread_safety_held COMMAND ${KLYRA_CLANGXX} ${thread_safety_flags}
    ${CMAKE_CURRENT_LIST_DIR}/thread_safety/held.cpp)
  add_test(NAME base.thread_safety_unheld COMMAND ${KLYRA_CLANGXX} ${thread_safety_flags}
    ${CMAKE_CURRENT_LIST_DIR}/thread_safety/unheld.cpp)
  set_tests_properties(base.thread_safety_unheld PROPERTIES PASS_REGULAR_EXPRESSION
    "writing variable 'count_' requires holding mutex 'mutex_'.*writing variable 'entries_' requires holding shared mutex 'table_' exclusively")
endif()
