// Built into every test program, so the settings hold however a test is
// started (ctest, by hand, or as a child process).
//
// Leaks that belong to outside libraries, one line each with its reason.
extern "C" const char* __lsan_default_suppressions() {
  return
      // fontconfig keeps its configuration for the life of the process.
      "leak:libfontconfig.so\n"
      // pango and glib keep type registrations and font caches for the life of the process.
      "leak:libglib-2.0.so\n"
      "leak:libgobject-2.0.so\n"
      "leak:libpango-1.0.so\n"
      "leak:libpangoft2-1.0.so\n"
      // the dynamic loader keeps its link-map entries of loaded modules.
      "leak:_dl_\n";
}

// ThreadSanitizer (the VELMAR_TSAN build): races it reports inside outside
// libraries that are not instrumented, one line each with its reason.
extern "C" const char* __tsan_default_suppressions() {
  return
      // fontconfig loads its configuration and cache files on pango's own
      // start-up thread and guards them with atomics ThreadSanitizer cannot see.
      "race:libfontconfig.so\n"
      // OpenCV runs a picture's filters on TBB's worker threads, which hand
      // TBB's own blocks between them with atomics ThreadSanitizer cannot
      // see. Only the library's own calls (its frees and compares) are left
      // out: code of ours that TBB runs is still checked.
      "called_from_lib:libtbb.so\n"
      // GDAL, which OpenCV's picture reading loads, takes two mutexes of its
      // own in both orders on the thread that opens a picture; the report
      // is of a lock order inside the library, with no lock of ours held.
      "deadlock:libgdal.so\n";
}

// LeakSanitizer finds the thread-local blocks of libraries loaded later
// (the account library, TraceSink) by guessing their layout from their
// address, and a block that happens to sit at one offset in its page is
// misread and crashes the leak check at exit, depending only on where the
// heap put things. Without that guess the blocks are still scanned: they are
// heap blocks reached from the thread's own.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
