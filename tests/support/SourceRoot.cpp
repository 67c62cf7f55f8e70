// The one file of the test support that names this clone's source folder
// (TestSupport::sourceRoot): the others compile the same in every clone and
// come from the compiler cache. It includes nothing, so a clone compiles it in
// no time.
extern const char kAppSourceRoot[];
const char kAppSourceRoot[] = APP_SOURCE_ROOT;
