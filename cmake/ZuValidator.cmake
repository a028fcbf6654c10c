# Steinberg's VST3 conformance suite ("validator"), built apart from the
# project from the vendored SDK archive (its hash checked) or, where there is
# none, from the SDK repository's tag. ZU_VALIDATOR is the program.
include(ExternalProject)
include(ZuVendor)

zu_find_vendor_archive(vst3sdk-3.7.14-validator.tar.xz sdk_archive)
if(sdk_archive)
    set(sdk_source URL "${sdk_archive}"
        URL_HASH SHA256=0237394ddc8a089d3da931e00869a23f1f230851f3518e72edbf15d2d9e7fbf3)
else()
    set(sdk_source GIT_REPOSITORY https://github.com/steinbergmedia/vst3sdk.git
        GIT_TAG v3.7.14_build_55 GIT_SHALLOW TRUE
        GIT_SUBMODULES base cmake pluginterfaces public.sdk)
endif()

set(launcher "")
if(ZU_CCACHE)
    set(launcher -DCMAKE_C_COMPILER_LAUNCHER=${ZU_CCACHE} -DCMAKE_CXX_COMPILER_LAUNCHER=${ZU_CCACHE})
endif()

set(validator_build "${CMAKE_BINARY_DIR}/vst3sdk-build")
ExternalProject_Add(vst3_validator
    ${sdk_source}
    PREFIX "${CMAKE_BINARY_DIR}/vst3sdk"
    BINARY_DIR "${validator_build}"
    CMAKE_ARGS -G Ninja -DCMAKE_BUILD_TYPE=Release ${launcher}
        -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF
        -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF -DSMTG_RUN_VST_VALIDATOR=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build "${validator_build}" --target validator
    BUILD_BYPRODUCTS "${validator_build}/bin/Release/validator"
    INSTALL_COMMAND ""
    DOWNLOAD_EXTRACT_TIMESTAMP TRUE)

set(ZU_VALIDATOR "${validator_build}/bin/Release/validator")
