#pragma once
// The composer's dialog templates and its menu resource, registered once per
// process before the first window is built from them.
void RegisterComposerTemplates();
