# Linux: Qt 6 Widgets on X11, Xlib for what Qt has no call for, Qt D-Bus for
# the notification icon where the tray is a StatusNotifier host.
find_package(Qt6 REQUIRED COMPONENTS Widgets DBus Test)
find_package(X11 REQUIRED)
set(CMAKE_AUTOMOC ON)

function(pelvorin_link_platform target)
  target_link_libraries(${target} PUBLIC Qt6::Widgets Qt6::DBus X11::X11)
  # The window icon: the same .ico the Windows build links (vcl/qt/ProgramIcon.cpp).
  qt_add_resources(${target} program_icon PREFIX / BASE ${PROJECT_SOURCE_DIR}/main_window
                   FILES ${PROJECT_SOURCE_DIR}/main_window/Pelvorin.ico)
endfunction()

function(pelvorin_configure_exe target)
endfunction()

function(pelvorin_ship_exe target)
endfunction()
