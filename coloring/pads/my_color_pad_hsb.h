// Members of MyColorPad (included inside its class body; never elsewhere): the HSB tab. A hue
// bar (a 2 x 360 image, hue 0 at the top, 360 at the bottom), a 100 x 100 saturation and
// brightness field repainted only when the hue changes, and the hue, saturation and
// brightness sliders. The dots' positions are in their control's own pixels.
public:
void showTabHSB();
void setHBarDotByHue(float hue);
void setSBBarDotByS(float saturation);
void setSBBarDotByB(float brightness);
void setSBBarDotBySB(float saturation, float brightness);
// The hue from the hue dot; the field repainted when the hue changed; the sliders set
// silently when asked; the new colour from the field's pixel under its dot.
void refreshHSBColors(bool hueChanged, bool updateSliders);

TZSprite* getHueBar() const {
    return m_hueBar;
}
TZSprite* getSquare() const {
    return m_square;
}
eng::Image* getSquareImage() const {
    return m_squareImage;
}
// How many times the field has been painted.
int getSquarePaintCount() const {
    return m_squarePaintCount;
}

void onTrueColorHueTouchAble(eng::Node* node, eng::Touch* touch);
bool onTrueColorHueWillMoveTo(eng::Node* node, TZMoveEvent* event);
void onTrueColorSBTouchAble(eng::Node* node, eng::Touch* touch);
bool onTrueColorSBWillMoveTo(eng::Node* node, TZMoveEvent* event);

private:
void createHSBControls();
eng::Sprite* createDot(eng::Node* parent, int tag);
void moveHueDotToTouch(eng::Touch* touch);
void moveSquareDotToTouch(eng::Touch* touch);

TZSprite* m_hueBar = nullptr;
TZSprite* m_square = nullptr;
eng::Image* m_squareImage = nullptr;
eng::Texture2D* m_squareTexture = nullptr;
int m_squarePaintCount = 0;
