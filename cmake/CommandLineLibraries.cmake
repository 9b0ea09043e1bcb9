# What ht2207k-cli is built on: Debian's libmodbus-dev, libmosquitto-dev, libcli11-dev and
# nlohmann-json3-dev (scripts/setup-deps.sh). On Linux they are required; elsewhere, as on a
# Windows machine without them, the window builds on and the command line is left out
# (HT2207K_WITH_CLI is then OFF).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(LIBMODBUS REQUIRED IMPORTED_TARGET libmodbus>=3.1)
    # watch --mqtt: a client that keeps QoS 1 messages across a reconnect and speaks TLS,
    # rather than MQTT written anew here.
    pkg_check_modules(LIBMOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto>=2.0)
    find_package(CLI11 CONFIG REQUIRED)
    # JSON written and read as JSON, where the readings, the reports and another tool's lines
    # are concerned.
    find_package(nlohmann_json 3 CONFIG REQUIRED)
    set(HT2207K_WITH_CLI ON)
else()
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
        pkg_check_modules(LIBMODBUS QUIET IMPORTED_TARGET libmodbus>=3.1)
        pkg_check_modules(LIBMOSQUITTO QUIET IMPORTED_TARGET libmosquitto>=2.0)
    endif()
    find_package(CLI11 CONFIG QUIET)
    find_package(nlohmann_json 3 CONFIG QUIET)
    if(LIBMODBUS_FOUND AND LIBMOSQUITTO_FOUND AND CLI11_FOUND AND nlohmann_json_FOUND)
        set(HT2207K_WITH_CLI ON)
    else()
        message(STATUS "ht2207k-cli is not built: it needs libmodbus and libmosquitto "
                       "(pkg-config), CLI11 and nlohmann-json")
        set(HT2207K_WITH_CLI OFF)
    endif()
endif()
