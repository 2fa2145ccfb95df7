# The process-wide IPC method registry and the payload serialisation its handlers speak.
vrn_library(vrn_ipc SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/payload.cpp
  PUBLIC_DEPS vrn_error)
vrn_unit_test(ipc_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/ipc_test.cpp DEPS vrn_ipc Threads::Threads
  LABELS tsan)
