/* A stand-in for java.exe in the tests of raidctl.cmd: with
 * -XshowSettings:properties it reports the data model FAKE_JAVA_MODEL
 * names (32 when unset), as a JVM does on its error stream; otherwise it
 * prints each argument on a line of its own, between brackets. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-XshowSettings:properties") == 0) {
      const char* model = getenv("FAKE_JAVA_MODEL");
      fprintf(stderr, "Property settings:\n    java.vm.name = fake\n    sun.arch.data.model = %s\n\nfake 17\n",
              model != NULL ? model : "32");
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) printf("[%s]\n", argv[i]);
  return 0;
}
