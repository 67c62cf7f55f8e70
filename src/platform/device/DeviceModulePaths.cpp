// The one file of the library that names where the build put its modules, so
// that the loaders compile the same in every clone.
extern const char kMultimediaModuleBuilt[], kFfmpegModuleBuilt[];
const char kMultimediaModuleBuilt[] = CREDITCIRCLE_MULTIMEDIA_MODULE;
const char kFfmpegModuleBuilt[] = CREDITCIRCLE_FFMPEG_MODULE;
