# The user's interrupts of a console program (signals on Linux, the console control handler
# on Windows) turned into a cancellation flag.
vrn_platform_library(vrn_platform_interrupts TWINS interrupts)
