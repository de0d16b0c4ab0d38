# Read by ctest before it runs anything: no test asks the home router of
# whoever runs it to forward a port, nor sends a discovery search onto their
# network. The one test of the router's part clears it for the program it
# starts inside network namespaces of its own.
set(ENV{TAVIK_NO_ROUTER} 1)
