# The current thread's stack base and limit, as the thread information block records them.
vrn_platform_library(vrn_platform_thread_block TWINS thread_block
  DEPS Threads::Threads)
