#pragma once
// Registers the picture editor's dialog templates (once per process).
namespace composer {
void RegisterPictureEditTemplates();
}
