package com.zvt;

// The Java side of the bridge as the JVM test plays it: the three static methods record what the
// native side sent and answer what the test set, and two helpers call the native exports the way
// the application's Java side does.
public class MyHelper {
    static {
        System.loadLibrary("hueline_jni");
    }

    public static int lastAction = -1;
    public static int lastTag = -1;
    public static String lastParameter;
    public static int calls;
    // What nativeCallGetString answers.
    public static String answer;
    // The next nativeCall throws.
    public static boolean throwNext;

    public static native void javaNativeCallback(int tag, String value, int action);

    public static native String javaGetNativeString(int code);

    public static void nativeCall(int action, String parameter) {
        record(action, -1, parameter);
        if (throwNext) {
            throwNext = false;
            throw new IllegalStateException("thrown by nativeCall");
        }
    }

    public static void nativeCallCallback(int action, int tag, String parameter) {
        record(action, tag, parameter);
    }

    public static String nativeCallGetString(int action, String parameter) {
        record(action, -1, parameter);
        return answer;
    }

    // A character outside the BMP between two ASCII ones.
    public static String emojiText() {
        return "a\uD83D\uDE00b";
    }

    public static boolean lastParameterIsEmojiText() {
        return emojiText().equals(lastParameter);
    }

    public static void reply(int tag, String value, int action) {
        javaNativeCallback(tag, value, action);
    }

    public static String askNative(int code) {
        return javaGetNativeString(code);
    }

    private static void record(int action, int tag, String parameter) {
        lastAction = action;
        lastTag = tag;
        lastParameter = parameter;
        ++calls;
    }
}
