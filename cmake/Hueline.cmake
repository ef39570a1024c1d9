# Helpers every folder uses to declare its library, its tests and its fuzz targets.
include(GoogleTest)

# RelWithDebInfo keeps assertions: the engine checks threads and invariants with assert().
string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
string(REPLACE "-DNDEBUG" "" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")

if(HUELINE_SANITIZE)
    list(JOIN HUELINE_SANITIZE "," _san)
    add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer)
    if(_san MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=all)
    endif()
    add_link_options(-fsanitize=${_san})
endif()

if(HUELINE_FUZZ)
    # Coverage for libFuzzer in every library; only the fuzz targets link the fuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link
        -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/tools/sanitizers/fuzz_coverage_ignore.txt)
endif()

# Every library of the core, so appcore can take them whole.
set_property(GLOBAL PROPERTY HUELINE_CORE_LIBRARIES "")

function(hueline_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(HUELINE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# hueline_library(name DEPS dep... [PRIVATE_DEPS dep...])
# A static, position-independent library of every .cpp under the calling folder except its
# tests/, fuzz/ and bench/ folders and the sub-folders with a CMakeLists.txt of their own (each
# its own library); headers are included from the repository root ("engine/core/object.h").
function(hueline_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/(tests|fuzz|bench)/")
    file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(own_list ${own_lists})
        get_filename_component(own_dir ${own_list} DIRECTORY)
        list(FILTER sources EXCLUDE REGEX "^${own_dir}/")
    endforeach()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    hueline_warnings(${name})
    set_property(GLOBAL APPEND PROPERTY HUELINE_CORE_LIBRARIES ${name})
endfunction()

# hueline_tests(name LIBS lib... [SOURCES file... | EXCLUDE file...] [LABELS label...]
#               [TIMEOUT s])
# One test executable made of every tests/*.cpp of the calling folder (or of SOURCES; EXCLUDE
# leaves files out of the folder's), each test case a ctest test. The label "threads" puts a
# suite into the TSan phase of CI.
function(hueline_tests name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;LABELS;SOURCES;EXCLUDE" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(sources ${ARG_SOURCES})
    if(NOT sources)
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
        if(ARG_EXCLUDE)
            list(REMOVE_ITEM sources ${ARG_EXCLUDE})
        endif()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} hueline_test_harness GTest::gmock)
    hueline_warnings(${name})
    # An empty LABELS value would swallow the next property name, so add it only when given.
    set(properties TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
    add_dependencies(hueline_all_tests ${name})
endfunction()

# hueline_gl_tests(name LIBS lib... [FOLDER dir | SOURCES file...] [ES3_ONLY] [LABEL label]
#                  [TIMEOUT s])
# Like hueline_tests, for tests on the headless GL context: one executable of every .cpp of
# FOLDER (tests/ of the calling folder unless told), or of SOURCES, and nothing when there are
# none. Every test case is registered twice, on the default ES 3 context (label gles3, or
# LABEL) and on a real ES 2.0 context (ENGINE_GLES=2, label gles2, test names ending in
# ".gles2"); ES3_ONLY leaves out the ES 2.0 run, for tests of what only ES 3 has.
function(hueline_gl_tests name)
    cmake_parse_arguments(ARG "ES3_ONLY" "TIMEOUT;FOLDER;LABEL" "LIBS;SOURCES" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 180)
    endif()
    if(NOT ARG_FOLDER)
        set(ARG_FOLDER tests)
    endif()
    if(NOT ARG_LABEL)
        set(ARG_LABEL gles3)
    endif()
    set(sources ${ARG_SOURCES})
    if(NOT sources)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*.cpp)
    endif()
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} hueline_gl_harness hueline_test_harness
                                          GTest::gmock)
    hueline_warnings(${name})
    # One label each: a list value would be split into separate properties on the way through.
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${ARG_LABEL})
    if(NOT ARG_ES3_ONLY)
        gtest_discover_tests(${name}
            DISCOVERY_TIMEOUT 60
            TEST_SUFFIX .gles2
            PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS gles2 ENVIRONMENT ENGINE_GLES=2)
    endif()
    add_dependencies(hueline_all_tests ${name})
endfunction()

# hueline_fuzzer(name SOURCE file LIBS lib... [CORPUS_SCRIPT script.py]): a libFuzzer target,
# built only with HUELINE_FUZZ. A corpus script's seeds() makes the inputs the fuzzer starts
# from; tools/write_fuzz_corpus.py writes them into <build>/fuzz/corpus/<name> when the target
# is built, and tools/fuzz.sh reads them beside any fuzz/corpus/<name> folder of the sources.
function(hueline_fuzzer name)
    cmake_parse_arguments(ARG "" "SOURCE;CORPUS_SCRIPT" "LIBS" ${ARGN})
    if(NOT HUELINE_FUZZ)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCE})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz/bin)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    add_dependencies(hueline_fuzzers ${name})
    if(ARG_CORPUS_SCRIPT)
        set(corpus ${PROJECT_BINARY_DIR}/fuzz/corpus/${name})
        set(script ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS_SCRIPT})
        add_custom_command(OUTPUT ${corpus}.stamp
            COMMAND ${CMAKE_COMMAND} -E rm -rf ${corpus}
            COMMAND ${HUELINE_PYTHON} ${PROJECT_SOURCE_DIR}/tools/write_fuzz_corpus.py ${script}
                    ${corpus}
            COMMAND ${CMAKE_COMMAND} -E touch ${corpus}.stamp
            DEPENDS ${script} ${PROJECT_SOURCE_DIR}/tools/write_fuzz_corpus.py
            COMMENT "Seed corpus of ${name}"
            VERBATIM)
        add_custom_target(${name}_corpus DEPENDS ${corpus}.stamp)
        add_dependencies(${name} ${name}_corpus)
    endif()
endfunction()

# hueline_benchmark(name SOURCES file... LIBS lib...)
function(hueline_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench/bin)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    hueline_warnings(${name})
    set_property(GLOBAL APPEND PROPERTY HUELINE_BENCHMARKS ${name})
endfunction()

add_custom_target(hueline_all_tests)
add_custom_target(hueline_fuzzers)
