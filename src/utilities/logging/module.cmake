vrn_library(vrn_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/log.cpp DEPS fmt::fmt)
