# Warnings for all of the project's own code.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# The blit and the angles are defined as separate rounded double operations:
# nothing may contract them into fused multiply-adds or keep wider intermediates.
add_compile_options(-ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "i.86")
  add_compile_options(-msse2 -mfpmath=sse)
endif()
