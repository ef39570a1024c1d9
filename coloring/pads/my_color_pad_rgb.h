// Members of MyColorPad (included inside its class body; never elsewhere): the RGB tab. Three
// sliders, a 256 x 256 mixing picture redrawn every frame while the tab shows (three discs
// tinted with the components, added together), and the hex box, whose tap opens the
// platform's text input.
public:
static constexpr const char* kDiscImage = "imgs/coloring/color/colorrgb.png";
static constexpr int kMixingSize = 256;

void showTabRGB();
// The sliders' colour becomes the new colour: discs, box, label, boxes' place.
void refreshRGBColors();
// Sets the three sliders silently first.
void refreshRGBColors(int red, int green, int blue);
// Clears the mixing picture and draws the three discs into it.
void drawMixingPicture();
void onHexBoxClick(eng::Node* node, eng::Touch* touch);

eng::RenderTexture* getMixingPicture() const {
    return m_mixing;
}
eng::LabelTTF* getHexLabel() const {
    return m_hexLabel;
}
void update(float dt) override;

private:
void createRGBControls();
void answerHexInput(const char* answer);

eng::RenderTexture* m_mixing = nullptr;
eng::Sprite* m_discs[3] = {nullptr, nullptr, nullptr};
eng::LabelTTF* m_hexLabel = nullptr;
