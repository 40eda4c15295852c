// The source of the target that precompiles the Qt headers (cmake/PrecompiledQt.cmake).
