#include "foundation/module_main.h"
#include "library/fixture.h"
#include "library/module_mods_export.h"
#include "library/module_mods_model.h"
#include "support/opened_urls.h"

namespace qorda::test {
namespace {

using testing::ElementsAre;

class Export : public LibraryTest {
protected:
    Export()
    {
        const mods::Model records = {
            {"a",
             {.name = "A<B> & Cö",
              .version = "1.0",
              .authors = {{.name = "O'Neil", .vlnetId = 7}, {"\"Bob\""}},
              .url = "javascript:alert(1)",
              .aux = {.vlnetID = 1}}},
            {"b", {.name = "B", .version = "<2>", .url = "HTTPS://b.example/'x"}},
            {"c", {.name = "C", .aux = {.vlnetID = 1234, .workshopID = 5}}},
            {"d", {.name = "D", .aux = {.workshopID = 5, .hidden = true}}},
        };
        mods::Job{mods::GameFolder::inUse()}.commit([&](mods::Model& model) { model = records; });
    }

    OpenedUrls opened;
};

TEST_F(Export, WritesALineOfTextForEachMod)
{
    EXPECT_TRUE(mods::exportListTXT(root + "my mods.txt"));
    EXPECT_EQ(readFile(root + "my mods.txt"),
              "A<B> & Cö\tv1.0\tO'Neil, \"Bob\"\r\nB\tv<2>\t\r\nC\tv\t\r\nD\tv\t\r\n\r\nCreated with QORDA " +
                  main::version.toUtf8());
    EXPECT_THAT(opened.all(), ElementsAre(root + "my mods.txt"));
}

TEST_F(Export, EscapesThePageAndLinksOnlyWebAddresses)
{
    EXPECT_TRUE(mods::exportListHTML(root + "mods.html"));
    const QByteArray page = readFile(root + "mods.html");

    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>\r\n<html><head>"));
    EXPECT_EQ(page.count('\n'), 1);
    EXPECT_EQ(page.mid(page.indexOf("<tr><td>")),
              "<tr><td>A&lt;B&gt; &amp; Cö</td><td>1.0</td><td>"
              "<a href='https://community.velmora.example/index.php/User/7'>O&#39;Neil</a>, "
              "&quot;Bob&quot;</td></tr>"
              "<tr><td><a href='HTTPS://b.example/&#39;x'>B</a></td><td>&lt;2&gt;</td><td></td></tr>"
              "<tr><td><a href='https://community.velmora.example/filebase/index.php/Entry/1234'>C</a></td>"
              "<td></td><td></td></tr>"
              "<tr><td><a href='http://steamcommunity.com/sharedfiles/filedetails/?id=5'>D</a></td>"
              "<td></td><td></td></tr>"
              "</table><footer><article>Created with <a href='http://127.0.0.1:1'>QORDA</a> " +
                  main::version.toUtf8() + " </article></footer></body></html>");
}

TEST_F(Export, OpensNothingWhenTheFileCannotBeWritten)
{
    EXPECT_FALSE(mods::exportListHTML(root + "missing/mods.html"));
    EXPECT_TRUE(logged("mods::exportListHTML() - ERROR: cannot create file {" + root + "missing/mods.html}"));
    EXPECT_THAT(opened.all(), ElementsAre());
}

} // namespace
} // namespace qorda::test
