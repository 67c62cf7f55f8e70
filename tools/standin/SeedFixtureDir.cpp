// The one file that names this clone's fixture folder (SeedData::sourceFixtureDir):
// the other files of the stand-in compile the same in every clone and come from
// the compiler cache. It includes nothing, so a clone compiles it in no time.
extern const char kStandinFixtureDir[];
const char kStandinFixtureDir[] = STANDIN_FIXTURE_DIR;
