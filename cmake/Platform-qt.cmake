# Linux: Qt 6 Widgets on X11, Xlib for what Qt has no call for.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
find_package(X11 REQUIRED)
set(CMAKE_AUTOMOC ON)

function(pelvorin_link_platform target)
  target_link_libraries(${target} PUBLIC Qt6::Widgets X11::X11)
  # The window icon: the same .ico the Windows build links (vcl/qt/ProgramIcon.cpp).
  qt_add_resources(${target} program_icon PREFIX / BASE ${PROJECT_SOURCE_DIR}/main_window
                   FILES ${PROJECT_SOURCE_DIR}/main_window/Pelvorin.ico)
endfunction()

function(pelvorin_configure_exe target)
endfunction()

function(pelvorin_ship_exe target)
endfunction()
