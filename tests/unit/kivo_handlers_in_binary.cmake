# Run as a test: cmake -DNM=<nm> -DBINARY=<program> -P kivo_handlers_in_binary.cmake
# The program must hold the four Kivo IPC handlers (demangled names).
execute_process(COMMAND ${NM} -C ${BINARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${BINARY}")
endif()
foreach(handler decode encode decode_kivux encode_kivux)
  string(REGEX MATCH " T vrn_formats::kivo::__vrn_ipc_handler_${handler}\\(" found "${symbols}")
  if(NOT found)
    message(FATAL_ERROR "${BINARY} does not hold __vrn_ipc_handler_${handler}")
  endif()
endforeach()
message(STATUS "all four handlers found in ${BINARY}")
