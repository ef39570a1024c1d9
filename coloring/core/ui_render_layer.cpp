/*
 * Draws the interface either live or as one cached texture. init makes the cache and its drawer,
 * renderUIToCache fills it, and visit shows it once setDrawCache has switched it on. The switch
 * does not fill the cache, so renderUIToCache has to run first, and again whenever a changed
 * interface should show.
 */
#include "coloring/core/ui_render_layer.h"

#include "paint/gpu/tz_visit_texture.h"

#include "engine/core/log.h"
#include "engine/gl/gl.h"
#include "engine/render/render_texture.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

UIRenderLayer* UIRenderLayer::create() {
    return eng::create<UIRenderLayer>();
}

// Gives back the references that init took; either may be null when its creation failed.
UIRenderLayer::~UIRenderLayer() {
    if (m_cacheRender) {
        m_cacheRender->release();
    }
    if (m_cacheDrawer) {
        m_cacheDrawer->release();
    }
}

bool UIRenderLayer::init() {
    if (!eng::Layer::init()) {
        return false;
    }
    eng::Director* director = eng::Director::getInstance();
    const eng::Size win = director->getWinSize();
    setContentSize(win);
    setAnchorPoint({0.5f, 0.5f});
    ignoreAnchorPointForPosition(false);
    setPosition({win.width / 2, win.height / 2});
    if (eng::GLView* view = director->getOpenGLView()) {
        m_cacheSize = view->getFrameSize();
    }
    m_cacheRender = eng::RenderTexture::createWithoutSprite(
        static_cast<int>(m_cacheSize.width), static_cast<int>(m_cacheSize.height),
        eng::RenderTexture::DepthStencilFormat::STENCIL8);
    if (!m_cacheRender) {
        eng::log("UIRenderLayer: no cache of %.0f x %.0f", m_cacheSize.width, m_cacheSize.height);
        // Still a success: without a drawer visit goes on drawing the children live.
        return true;
    }
    m_cacheRender->retain();
    m_cacheDrawer = TZVisitTexture::create(m_cacheRender->getTexture());
    if (m_cacheDrawer) {
        m_cacheDrawer->retain();
        m_cacheDrawer->setFlipY(true);
    }
    return true;
}

void UIRenderLayer::visit() {
    if (!isVisible() || !m_drawCache || !m_cacheDrawer) {
        eng::Layer::visit();
        return;
    }
    // The cache is in frame pixels, so the viewport covers the whole frame for its quad; the
    // director's own viewport is put back afterwards.
    glViewport(0, 0, static_cast<GLsizei>(m_cacheSize.width),
               static_cast<GLsizei>(m_cacheSize.height));
    m_cacheDrawer->visit();
    eng::Director::getInstance()->setViewport();
}

void UIRenderLayer::renderUIToCache() {
    if (!m_cacheRender) {
        return;
    }
    // With the switch on, visit would draw the cached texture into itself instead of visiting the
    // controls.
    const bool drawCache = m_drawCache;
    m_drawCache = false;
    // The bound frame buffer is asked for, not taken to be 0, as the screen's buffer has another
    // number on some platforms.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, m_cacheRender->getFBO());
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // Cleared to full transparency, so that places without a control let the canvas show through.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    // The frame's matrices and GL state, as a frame visits the scene in.
    eng::Director::getInstance()->setupFrame();
    visit();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    m_drawCache = drawCache;
}
