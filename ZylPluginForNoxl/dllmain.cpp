// The plug-in has no initialisation call and no entry point of its own:
// loading it only builds the constant tables in static storage (the property
// key sets, the accepted extensions, the process-wide locks), none of which
// converts text, takes a lock or can fail. Documents the host leaves open
// are not closed when the library is unloaded.
