# SPDX-License-Identifier: GPL-3.0-or-later
# One INTERFACE target carries the language standard, the strict Qt defines and the warnings;
# every target of the project links it.
add_library(skellion_common INTERFACE)
target_compile_features(skellion_common INTERFACE cxx_std_20)
set_target_properties(skellion_common PROPERTIES INTERFACE_CXX_EXTENSIONS OFF)
target_compile_definitions(skellion_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_USE_QSTRINGBUILDER
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    QT_STRICT_ITERATORS
    QT_NO_FOREACH
    QT_NO_KEYWORDS
    QT_DISABLE_DEPRECATED_UP_TO=0x060400
    $<$<CONFIG:Debug>:QT_FORCE_ASSERTS>
    $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
target_compile_options(skellion_common INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Wformat=2
    $<$<BOOL:${SKELLION_WERROR}>:-Werror>)
