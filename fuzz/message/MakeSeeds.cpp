// Writes the seed corpus: flattened messages of the shapes the programs
// exchange (the playlist's requests and replies, a key) plus one with every
// field type. Usage: message_fuzz_seeds DIRECTORY
#include <AppDefs.h>
#include <Message.h>

#include <fstream>
#include <string>

namespace {

void Write(const std::string& directory, const char* name, const BMessage& message)
{
    std::ofstream(directory + "/" + name, std::ios::binary) << message.Flatten();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::string directory = argv[1];

    BMessage title(B_GET_PROPERTY);
    title.AddSpecifier("Entry", 12);
    title.AddSpecifier("Playlist");
    Write(directory, "entry-title-request", title);

    BMessage count(B_COUNT_PROPERTIES);
    count.AddSpecifier("Entry");
    count.AddSpecifier("Playlist");
    Write(directory, "count-request", count);

    BMessage reply(B_REPLY);
    reply.AddString("title", "Café Ñandú – 日本語 ♫");
    reply.AddInt32("result", 3);
    Write(directory, "title-reply", reply);

    Write(directory, "key", BMessage(FourCC("xxOk")));

    BMessage every(FourCC("evry"));
    every.AddBool("bool", true);
    every.AddInt32("int32", -1);
    every.AddInt32("int32", 2);
    every.AddInt64("int64", 1234567890123);
    every.AddFloat("float", 0.5f);
    every.AddDouble("double", -3.25);
    every.AddString("string", "");
    every.AddMessage("message", &reply);
    every.AddSpecifier(&title);
    Write(directory, "every-type", every);
    return 0;
}
