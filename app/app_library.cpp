// The shared library that the runner loads; its contents come from the
// folder libraries linked into it.
