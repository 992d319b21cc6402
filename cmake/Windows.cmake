# Settings for the MinGW cross-build; a no-op on every other platform.
function(tolvaquen_configure_windows target)
endfunction()
