# Decodes each committed icon with ImageMagick (CONVERT), which rejects a PNG
# with a bad checksum or a broken zlib stream, and checks what a desktop or a
# phone's home screen needs of it: its size, an alpha channel, a clear
# corner, an opaque middle.

foreach(var CONVERT ICON_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_icons.cmake needs -D${var}=...")
  endif()
endforeach()

foreach(size 48 192 256 512)
  set(icon "${ICON_DIR}/volamo-${size}.png")
  math(EXPR mid "${size} / 2")
  execute_process(
    COMMAND "${CONVERT}" "${icon}" -format "%w %h %[channels] %[fx:p{0,0}.a] %[fx:p{${mid},${mid}}.a]" info:
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${out}" out)
  if(NOT result EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "${icon} does not decode cleanly: ${err}")
  endif()
  if(NOT out MATCHES "^${size} ${size} srgba 0 1$")
    message(FATAL_ERROR "${icon}: expected '${size} ${size} srgba 0 1' (size, channels, corner alpha, middle alpha), got '${out}'")
  endif()
endforeach()
message(STATUS "all four icons decode with a clear corner and an opaque middle")
