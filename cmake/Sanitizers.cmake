# ZENTICK_SANITIZE=address builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# ZENTICK_SANITIZE=thread with ThreadSanitizer.
if(ZENTICK_SANITIZE STREQUAL "address")
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(ZENTICK_SANITIZE STREQUAL "thread")
  set(_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT ZENTICK_SANITIZE STREQUAL "" AND NOT ZENTICK_SANITIZE STREQUAL "OFF")
  message(FATAL_ERROR "ZENTICK_SANITIZE must be address, thread or empty, not '${ZENTICK_SANITIZE}'")
endif()
if(_san)
  add_compile_options(${_san})
  add_link_options(${_san})
endif()
