# The Kivo and utf_8e_128 codecs with their IPC handlers, and the base64 decoding callers use.
# A program gets the handlers' registrations only by linking vrn_formats_kivo whole
# ("$<LINK_LIBRARY:WHOLE_ARCHIVE,vrn_formats_kivo>").
vrn_library(vrn_formats_kivo SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ipc_handlers.cpp
  PUBLIC_DEPS vrn_ipc vrn_error)
vrn_library(vrn_formats_base64 SOURCES ${CMAKE_CURRENT_LIST_DIR}/base64_decode.cpp
  PUBLIC_DEPS vrn_error
  DEPS vrn_base64)

vrn_unit_test(kivo_codec_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/kivo_codec_test.cpp
  DEPS vrn_formats_kivo)
vrn_unit_test(kivo_ipc_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/kivo_ipc_test.cpp
  DEPS vrn_formats_kivo vrn_ipc)
vrn_unit_test(formats_base64_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/formats_base64_test.cpp
  DEPS vrn_formats_base64 LABELS windows)
vrn_fuzz_target(kivo_decoder SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/kivo_decoder_fuzz.cpp
  DEPS vrn_formats_kivo)
vrn_fuzz_target(ipc_request SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/ipc_request_fuzz.cpp
  DEPS vrn_formats_kivo vrn_ipc)
vrn_bench(kivo_decode_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/kivo_decode_bench.cpp
  DEPS vrn_formats_kivo ICU::uc)

if(NOT VRN_FUZZ)
  # A program that links the library whole, as the executable does, and names none of its
  # symbols: it must still find the four registrations.
  vrn_unit_test(kivo_registrations_test
    SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/kivo_registrations_test.cpp DEPS vrn_ipc)
  target_link_libraries(kivo_registrations_test PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,vrn_formats_kivo>")

  # The executable holds the four handlers.
  add_test(NAME kivo.executable_holds_handlers
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DBINARY=$<TARGET_FILE:varnel-installer>
            -P ${CMAKE_SOURCE_DIR}/tests/unit/kivo_handlers_in_binary.cmake)
  set_tests_properties(kivo.executable_holds_handlers PROPERTIES LABELS "unit")

  # python3's UTF-8 decoder as an independent judge of utf_8e_128 on short inputs.
  add_executable(kivo_peer_probe ${CMAKE_SOURCE_DIR}/tests/unit/kivo_peer_probe.cpp)
  target_link_libraries(kivo_peer_probe PRIVATE vrn_formats_kivo)
  add_test(NAME kivo.python_utf8_peer
    COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/unit/kivo_python_peer.py
            $<TARGET_FILE:kivo_peer_probe>)
  set_tests_properties(kivo.python_utf8_peer PROPERTIES LABELS "unit" TIMEOUT 300)
endif()
