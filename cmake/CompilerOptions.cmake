# Build types: RelWithDebInfo (the default), and Checked, which compiles quickly and keeps the
# index checks of the containers. The default optimises fully: the assembly loops gain from the
# inlining and unrolling of -O3, and without -ffast-math the answers are the same to the bit.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O3 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_CHECKED "-O1 -g1")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Fused multiply-adds would break the error-free transformations of the double-double arithmetic.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -ffp-contract=off)
include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)

set(QUORVEX_SANITIZE "" CACHE STRING "Sanitizers, as given to -fsanitize")
if(QUORVEX_SANITIZE)
  add_compile_options(-fsanitize=${QUORVEX_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QUORVEX_SANITIZE})
endif()

# How many times as long a run takes as in the optimised build, by which every time limit of the
# tests grows (quorvex_time_limit). Measured on busy machines against the optimised build: under
# the address sanitizer a time-dependent run reading a transfer file took 10.5 times as long
# (28.4 s against 2.7 s), the window test's forced run 9.4 times (118 s against 12.5 s) and the
# unit tests of the mesher and the exports up to 6.9 times (the mesher's 1438 s against 209 s);
# under the thread sanitizer a time-dependent run on one thread took 20 to 35 times as long.
set(QUORVEX_SLOWNESS 1)
if(QUORVEX_SANITIZE MATCHES "thread")
  set(QUORVEX_SLOWNESS 30)
elseif(QUORVEX_SANITIZE MATCHES "address")
  set(QUORVEX_SLOWNESS 10)
endif()
