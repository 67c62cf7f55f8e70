// A program with test hooks left in it, for the check that finds them.
namespace planted {
struct RecordPermission {
  static void setAnswerForTesting(bool granted);
};
struct LoginManagerTestSeam {
  static void reset();
};
__attribute__((used, noinline)) void RecordPermission::setAnswerForTesting(bool) {}
__attribute__((used, noinline)) void LoginManagerTestSeam::reset() {}
}  // namespace planted

int main() { return 0; }
