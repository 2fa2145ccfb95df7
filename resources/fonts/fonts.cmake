# The window's fonts, compiled into the program from the Debian font packages at build time
# (fonts-noto-core, fonts-noto-cjk, fonts-firacode, fonts-symbola); no font file is kept in
# the repository. Each entry is "<path in the embedded tree>|<file on this machine>". A file
# named by several entries is embedded once and shared (the CJK collection holds the
# Simplified Chinese, Korean and Japanese faces; Symbola stands for both emoji fonts).
set(VRN_FONT_DIR "/usr/share/fonts" CACHE PATH "Where the Debian font packages put their files")
set(VRN_FONT_ENTRIES
  "resources/fonts/emoji-icon-1.1/emoji-icon-font.ttf|${VRN_FONT_DIR}/truetype/ancient-scripts/Symbola_hint.ttf"
  "resources/fonts/noto-emoji-regular-1.05/NotoEmoji-Regular.ttf|${VRN_FONT_DIR}/truetype/ancient-scripts/Symbola_hint.ttf"
  "resources/fonts/noto-sans-2.015/NotoSans-Regular.ttf|${VRN_FONT_DIR}/truetype/noto/NotoSans-Regular.ttf"
  "resources/fonts/noto-sans-2.015/NotoSans-Italic.ttf|${VRN_FONT_DIR}/truetype/noto/NotoSans-Italic.ttf"
  "resources/fonts/noto-sans-2.015/NotoSans-Bold.ttf|${VRN_FONT_DIR}/truetype/noto/NotoSans-Bold.ttf"
  "resources/fonts/noto-sans-2.015/NotoSans-BoldItalic.ttf|${VRN_FONT_DIR}/truetype/noto/NotoSans-BoldItalic.ttf"
  "resources/fonts/fira-code-6.2/FiraCode-Regular.ttf|${VRN_FONT_DIR}/truetype/firacode/FiraCode-Regular.ttf"
  "resources/fonts/fira-code-6.2/FiraCode-Bold.ttf|${VRN_FONT_DIR}/truetype/firacode/FiraCode-Bold.ttf"
  "resources/fonts/noto-sans-arabic-2.012/NotoSansArabic-Regular.ttf|${VRN_FONT_DIR}/truetype/noto/NotoSansArabic-Regular.ttf"
  "resources/fonts/noto-nastaliq-urdu-3.007/NotoNastaliqUrdu-Regular.ttf|${VRN_FONT_DIR}/truetype/noto/NotoNastaliqUrdu-Regular.ttf"
  "resources/fonts/noto-sans-sc-2.004/NotoSansSC-Regular.ttf|${VRN_FONT_DIR}/opentype/noto/NotoSansCJK-Regular.ttc"
  "resources/fonts/noto-sans-kr-2.004/NotoSansKR-Regular.ttf|${VRN_FONT_DIR}/opentype/noto/NotoSansCJK-Regular.ttc"
  "resources/fonts/noto-sans-jp-2.004/NotoSansJP-Regular.ttf|${VRN_FONT_DIR}/opentype/noto/NotoSansCJK-Regular.ttc"
  "resources/fonts/noto-sans-bengali-3.011/NotoSansBengali-Regular.ttf|${VRN_FONT_DIR}/truetype/noto/NotoSansBengali-Regular.ttf"
  "resources/fonts/noto-sans-devanagari-2.006/NotoSansDevanagari-Regular.ttf|${VRN_FONT_DIR}/truetype/noto/NotoSansDevanagari-Regular.ttf")

set(_vrn_font_files "")
foreach(entry IN LISTS VRN_FONT_ENTRIES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 1 file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Font ${file} is missing; run scripts/install-deps.sh")
  endif()
  list(APPEND _vrn_font_files "${file}")
endforeach()
list(REMOVE_DUPLICATES _vrn_font_files)

# vrn_embed_fonts(<generated source> <generated assembler source>): the source that holds the
# embedded font tree `vrn_gui_font_files` (a custom command running embed_fonts.cmake) and the
# assembler source with the bytes of each distinct font file, in the same order.
function(vrn_embed_fonts out out_asm)
  string(REPLACE ";" "!" entries "${VRN_FONT_ENTRIES}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} "-DENTRIES=${entries}" -DOUT=${out}
            -P ${CMAKE_SOURCE_DIR}/resources/fonts/embed_fonts.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/fonts/embed_fonts.cmake
            ${CMAKE_SOURCE_DIR}/resources/fonts/fonts.cmake
    COMMENT "Embedding the window fonts"
    VERBATIM)
  set(blobs "")
  set(n 0)
  foreach(file IN LISTS _vrn_font_files)
    list(APPEND blobs vrn_gui_font_blob_${n} ${file})
    math(EXPR n "${n} + 1")
  endforeach()
  vrn_embed_blobs(${out_asm} ${blobs})
endfunction()
