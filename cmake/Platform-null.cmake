# The null user-interface backend (vcl/null): no window system, no toolkit,
# nothing to link beyond the C++ library.
function(pelvorin_link_platform target)
endfunction()

function(pelvorin_configure_exe target)
endfunction()

function(pelvorin_ship_exe target)
endfunction()
