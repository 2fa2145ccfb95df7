# The current thread's stack base and limit, as the thread information block records them.
vrn_library(vrn_platform_thread_block SOURCES ${CMAKE_CURRENT_LIST_DIR}/../thread_block_posix.cpp
  DEPS Threads::Threads)
