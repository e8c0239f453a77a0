// Windows laid out from gui.xml. Code decides which windows exist and what their
// controls do; the layout decides where they are and how they look. A window
// asks for each control by name; the builders find its element, make the window
// the control's listener and parent, and register it with the widget manager.
#pragma once
#include <memory>
#include <string>

#include "data/xml.h"
#include "gui/controls.h"
#include "gui/dialog.h"

// The parsed gui.xml (its top element); null until loaded or when unreadable.
extern sdXMLnodeRef GuiXml;
// Reads the layout file into GuiXml. False (and no layout) when it cannot be read.
bool LoadGuiXml(const std::string& path = "gui.xml");
// GuiXml, reading "gui.xml" on first use when nobody has loaded it yet.
const sdXMLnode* GuiRoot();

// Frames the dialog, registers it (its AddedToManager builds its controls), then
// sizes and places it from its `window` element; without one it stays centred at
// the size its class gave it.
int SetupWindow(const TWindowRef& window);
// Controls by name; null when gui.xml has no matching element. Every game caller
// passes 1 for `reg` (register with the widget manager).
TButtonWidgetRef BuildButton(TWindow* window, const std::string& name, int id, int reg);
TScrollBarHRef BuildScrollBar(TWindow* window, const std::string& name, int id, int reg);
TCheckboxRef BuildCheckbox(TWindow* window, const std::string& name, int id, int state, int reg);
// Every label and picture of window `windowId` (the window's own id when empty).
int BuildStatics(TWindow* window, const std::string& windowId);
// After a change of language: every button caption and label under `root`
// that came from the string table reads its entry again (centred labels are
// centred again). Labels a window rewrites itself get the new XMLText and
// keep their text until the window writes it.
void RefreshTexts(TWidget* root);
std::shared_ptr<TLabel> BuildLabel(TWindow* window, const sdXMLnode* element);
// Null, and a line on the console, when the picture is not loaded.
std::shared_ptr<TImageWidget> BuildImage(TWindow* window, const sdXMLnode* element);
