// A library in a plug-in's place that exports no PluginGetModule.
extern "C" __attribute__((visibility("default"))) int NotAPlugin() { return 0; }
