// The one file of the library that names where the build put the cipher's
// module, so that NSDataEncryption.cpp compiles the same in every clone.
extern const char kCryptoModuleBuilt[];
const char kCryptoModuleBuilt[] = CREDITCIRCLE_CRYPTO_MODULE;
