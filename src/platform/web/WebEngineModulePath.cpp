// The one file of the library that names where the build put the web engine's
// module, so that WebEngineLoader.cpp compiles the same in every clone.
extern const char kWebEngineModuleBuilt[];
const char kWebEngineModuleBuilt[] = CREDITCIRCLE_WEBENGINE_MODULE;
