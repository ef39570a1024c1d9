package com.zvt;

// Loads the JNI library as the application's Java side does (MyHelper's static initialiser)
// and calls both of its natives; an export missing from the library ends the run with an
// UnsatisfiedLinkError.
public class LoadCheck {
    public static void main(String[] args) {
        // 117 stops the animation loop and answers an empty text.
        String answer = MyHelper.askNative(117);
        MyHelper.reply(1, "loaded", 3);
        System.out.println("javaGetNativeString(117) = \"" + answer + "\"");
    }
}
