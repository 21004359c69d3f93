# Build-wide settings: sanitizers, linker, link parallelism, and the warning set
# for our own targets.

if(SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT SANITIZE STREQUAL "")
  message(FATAL_ERROR "SANITIZE must be empty, address or thread")
endif()

find_program(LLD_PROGRAM ld.lld)
if(LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

# Links of sanitized test binaries are the memory peaks: keep them few on small machines.
cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_PHYSICAL_CORES)
if(_cores LESS 4)
  set_property(GLOBAL PROPERTY JOB_POOLS link_pool=1)
else()
  set_property(GLOBAL PROPERTY JOB_POOLS link_pool=4)
endif()
set(CMAKE_JOB_POOL_LINK link_pool)

# Warnings for the project's own targets only; third-party headers come in as SYSTEM.
function(project_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
endfunction()

# Test time-outs in seconds. A time-out only catches a hang, and nothing else
# comes near it however busy the machine. No test takes more than 10 s of
# processor time alone, but with 16 busy programs each in a session of its own
# beside a run of 8 tests at once, the scheduler gives the run's session one
# share of the machine in 17, and such a test takes some 3 minutes. A test's
# own waits for what only a hang keeps from coming end before
# (testsupport::HANG_SECONDS, 600 s). The tests labelled heavy take up to
# some 30 s alone: a limit they must reach is no parameter (a saved table at
# the writer's caps, a film over the picture limit), or they play much of
# the whole game.
set(TEST_TIMEOUT 900)
set(HEAVY_TEST_TIMEOUT 1800)

# The floor of a module's tests and fuzz replays, for their labels (core,
# engine or game): `ctest -L '^core$'` runs the lowest floor's tests. The 2D
# toolkit's tests are the module "toolkit", so that the label game is the
# game's alone; a module's second program (audio_wave) is on its floor.
function(module_floor module out)
  if(module MATCHES "^(lang|math|io|net|img)$")
    set(${out} core PARENT_SCOPE)
  elseif(module MATCHES "^(game_core|game_app|e2e)$")
    set(${out} game PARENT_SCOPE)
  else()
    set(${out} engine PARENT_SCOPE)
  endif()
endfunction()

if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FUZZ=ON needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# A clang-only error in what the fuzz build compiles fails the ordinary build
# too (see scripts/clang-syntax-check).
if(CLANG_CHECK AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  find_program(CLANG_CXX clang++ REQUIRED)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/scripts/clang-syntax-check ${CLANG_CXX})
endif()
