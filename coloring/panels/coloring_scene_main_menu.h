// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the main
// menu that the menu button and the back key open, its items and their messages.

public:
// The menu dialog in uiRenderLayer, its items' touch priority and the item debounces.
static constexpr int kMenuDialogTag = 4468;
static constexpr int kMenuDialogZ = 1000;
static constexpr int kMenuItemPriority = -128;
static constexpr uint8_t kMenuItemPressedOpacity = 50;
static constexpr uint8_t kMenuItemDisabledOpacity = 50;
static constexpr float kMenuMaskShowSeconds = 0.07f;
static constexpr float kMenuSaveDelay = 0.1f;
static constexpr long kMenuClickGuardMs = 1000;
static constexpr const char* kMenuButtonGuard = "menu_bakkey";
static constexpr const char* kMenuItemGuard = "menubutton";
// Questions the menu asks; the answers reach onActionCallback.
static constexpr int kClearQuestionTag = 121;
static constexpr int kExitWithoutSavingTag = 3103;
static constexpr int kFileTypeListTag = 20200;
static constexpr int kGalleryWebViewTag = 1002;
// The action the gallery web view's replies arrive with.
static constexpr int kGalleryWebViewAction = 1002;

// Opens the main menu of the picture's kind.
void showMenuDialog();
// The item `name` of the menu made a button; null when the menu has no such item.
TZSprite* attachMenuDialogEvent(TZLayerPList* list, const std::string& name);
// The menu button, the back item (tag 3103) and every menu item.
void onMenuButtonClick(eng::Node* node, void* event);
// The help page in the in-app web view.
void showHelpDialogWeb();
// The open (or closing) menu dialog, or null.
RQModalDialog* getMenuDialog() const;

private:
// The text of the application's language.
static const char* byLanguage(const char* english, const char* chinese, const char* japanese);
// The temporary save 0.1 s after the menu opened, then the items enabled.
void onMenuDialogSaved();
void onMenuItemClick(TZSprite* item, const std::string& name);
// Closes the menu dialog with its animation.
void closeMenuDialog();
void onMenuRotateClick(TZSprite* item);
// The information message M5.
void showMenuInfoMessage();
// "inspired" once the terms are accepted: the gallery page of this line art.
void openInspiredGallery();
void onMenuDialogOutsideClicked(RQModalDialog* dialog, eng::Touch* touch);
