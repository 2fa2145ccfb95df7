vrn_library(vrn_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/log.cpp DEPS fmt::fmt)
vrn_library(vrn_logging SOURCES ${CMAKE_CURRENT_LIST_DIR}/logging.cpp DEPS vrn_log vrn_error)
